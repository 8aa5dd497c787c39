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
    // ---- The editing commands of the editor pane
    Separator(),
    Item(57632),
    Item(32942),
    Item(32941),
    Item(33082),
    Item(33083),
    Item(33149),
    Separator(),
    Item(12774),
    Item(12775),
    Item(33241),
    Item(33377),
    Item(33260),
    Item(33127),
    Item(33263),
    Separator(),
    Item(32927),
    Item(32928),
    Item(33063),
    Item(32929),
    Item(12771),
    Separator(),
    Item(33089),
    Item(33280),
    Item(33020),
    Item(33120),
    Item(33385),
    Item(33384),
    Separator(),
    Item(32935),
    Item(32936),
    Item(33003),
    Item(32938),
    Item(33097),
    Item(33242),
    Item(33360),
    Item(33062),
    Separator(),
    Item(32977),
    Item(33342),
    Item(33343),
    Item(32926),
    Menu(ids::kMenuView),
    Item(12794),
    Menu(ids::kMenuSearch),
    Menu(kMenuDocument),
    Item(33150),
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
    // ---- The editing commands of the editor pane
    Accelerator{32926, 0x2D, false, false, false},  // Insert
    Accelerator{32972, 0x08, false, false, false},  // Backspace
    Accelerator{33149, 0x08, true, false, false},
    Accelerator{57632, 0x2E, false, false, false},  // Delete
    Accelerator{32942, 0x2E, false, true, true},
    Accelerator{32941, 0x2E, false, true, false},
    Accelerator{33082, 0x2E, true, false, false},
    Accelerator{33083, 0x2E, true, false, true},
    Accelerator{12774, 'I', true, false, false},
    Accelerator{12775, 'I', true, false, true},
    Accelerator{33157, 0x09, false, false, true},  // Shift+Tab
    Accelerator{32927, 'U', true, false, false},
    Accelerator{32928, 'L', true, false, false},
    Accelerator{33063, 'K', true, false, false},
    Accelerator{32929, 'U', true, false, true},
    Accelerator{12771, 'T', true, false, false},
    Accelerator{33089, 'J', true, false, false},
    Accelerator{33280, 0xBD, true, false, false},  // Ctrl+-
    Accelerator{33020, 'J', true, false, true},
    Accelerator{33120, 'K', true, false, true},
    Accelerator{33385, 0x26, false, true, true},  // Alt+Shift+Up
    Accelerator{33384, 0x28, false, true, true},  // Alt+Shift+Down
    Accelerator{32935, 'D', true, false, false},
    Accelerator{32936, 'D', true, false, true},
    Accelerator{33003, 'M', true, false, false},
    Accelerator{32938, 'M', true, false, true},
    Accelerator{32977, 0x71, false, false, false},  // F2
    Accelerator{33342, 0x71, false, false, true},
    Accelerator{33343, 0x71, true, false, false},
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
