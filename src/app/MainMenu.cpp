#include "app/MainMenu.h"

#include <array>

#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

using K = MenuEntry::Kind;
constexpr MenuEntry Menu(std::uint32_t text) { return MenuEntry{K::Menu, 0, 0, text}; }
constexpr MenuEntry Item(std::int32_t command, std::uint32_t text = 0, std::uint8_t level = 1) {
  return MenuEntry{K::Command, level, command, text};
}
constexpr MenuEntry Separator(std::uint8_t level = 1) { return MenuEntry{K::Separator, level, 0, 0}; }

constexpr std::uint32_t kMenuDocument = 20079;  // "文档"
constexpr std::uint32_t kMenuProject = 24451;   // "工程"

constexpr auto kMenu = std::to_array<MenuEntry>({
    Menu(ids::kMenuFile),
    Item(57600),
    Item(57601),
    Item(57602),
    Item(12797),
    Separator(),
    Item(57603),
    Item(57604),
    Item(12798),
    Separator(),
    Item(57665, ids::kMenuFileExit),
    Menu(ids::kMenuEdit),
    Item(57643),
    Item(57644),
    Menu(ids::kMenuView),
    Item(12794),
    Menu(ids::kMenuSearch),
    Menu(kMenuDocument),
    Menu(kMenuProject),
    Menu(ids::kMenuTools),
    Menu(ids::kMenuBrowser),
    Menu(ids::kMenuWindow),
    Item(57650),
    Item(57651),
    Item(57652),
    Item(57653),
    Menu(ids::kMenuHelp),
});

constexpr auto kAccelerators = std::to_array<Accelerator>({
    Accelerator{57600, 'N', true, false, false},
    Accelerator{57601, 'O', true, false, false},
    Accelerator{57603, 'S', true, false, false},
    Accelerator{12798, 'S', true, false, true},
    Accelerator{57602, 0x73, true, false, false},  // Ctrl+F4
    Accelerator{57665, 'Q', true, false, false},
    Accelerator{57643, 'Z', true, false, false},
    Accelerator{57643, 0x08, false, true, false},  // Alt+Backspace
    Accelerator{57644, 'Y', true, false, false},
    Accelerator{12794, 'W', true, false, true},
});

}  // namespace

std::span<const MenuEntry> MainMenuTable() { return kMenu; }
std::span<const Accelerator> DefaultAccelerators() { return kAccelerators; }

std::string MenuText(const MenuEntry& e) {
  const std::uint32_t id = e.textId ? e.textId : std::uint32_t(e.command);
  std::string text(LoadString(id));
  const std::size_t br = text.find('\n');
  if (br != std::string::npos) text.resize(br);
  return text;
}

}  // namespace kastrell
