// The decision dialog: a question with two to four answer buttons. Texts are Mazovia; an
// empty second line means one line of text. It opens centred over the screen, waits for
// the operator and closes again, giving back the pixels under it, the viewport and the
// colour.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "ui/button.h"

namespace ui {

// Answer codes of AskDecision, the command codes of its buttons.
inline constexpr std::uint16_t kAnswerYes = 6;                // "~Tak", Ctrl+T, Enter
inline constexpr std::uint16_t kAnswerNo = 7;                 // "~Nie", Ctrl+N; Esc in mode 2
inline constexpr std::uint16_t kAnswerAlwaysYes = 8;          // "~Zawsze Tak", Ctrl+Z, mode 4
inline constexpr std::uint16_t kAnswerLeave = kLeaveCommand;  // "Opuść"; Esc in modes 3 and 4

// Asks until an answer is chosen and gives back its code (6 Tak, 7 Nie, 10 Opuść, 8
// Zawsze Tak), which is also left in CurrentEvent.code with CurrentEvent.kind a command.
// Modes 2, 3, 4; any other mode is 2.
std::uint16_t AskDecision(const base::String255& text, const base::String255& second_line,
                          std::uint8_t mode);

}  // namespace ui
