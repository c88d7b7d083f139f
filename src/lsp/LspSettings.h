#pragma once
// The language servers' settings: colours of the squiggles and margin marks
// (0x00BBGGRR, like the change markers' colours), in section [LSP] of the
// settings file. They apply to open documents as soon as they change.
#include "config/SettingKeys.h"

namespace lsp::setting {
using ::setting::IntSetting;
inline constexpr const char* Section = "LSP";
inline constexpr IntSetting ErrorColor{Section, "ErrorColor", 0x0000E0, 0, ::setting::kColourMax};
inline constexpr IntSetting WarningColor{Section, "WarningColor", 0x0080D0, 0, ::setting::kColourMax};
inline constexpr IntSetting InformationColor{Section, "InformationColor", 0xC06020, 0, ::setting::kColourMax};
} // namespace lsp::setting
