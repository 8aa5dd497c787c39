-- Departures of one ferry line
local Timetable = {}
Timetable.__index = Timetable

--[[ Creates a timetable from a list
     of minutes after midnight. ]]
function Timetable.new(minutes)
  local self = setmetatable({ minutes = minutes or {} }, Timetable)
  return self
end

function Timetable:next(now)
  for i, m in ipairs(self.minutes) do
    if m > now and m ~= nil then return i, m end
  end
  return nil, "no departure after " .. tostring(now)
end
