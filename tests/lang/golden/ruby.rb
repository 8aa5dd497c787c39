# Departures of one ferry line.
require 'time'

class Timetable
  attr_reader :times

  def initialize(times = %w[06:10 07:45 09:30])
    @times = times.sort
  end

  # The first later departure, or nil.
  def next_after(now)
    @times.find { |t| t > now }
  end
end

=begin
Not used: the old fares table.
=end
puts "next: #{Timetable.new.next_after('07:00')}" if $PROGRAM_NAME == __FILE__
