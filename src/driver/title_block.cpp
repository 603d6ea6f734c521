#include "driver/title_block.h"

#include <string>
#include <vector>

#include "base/mazovia.h"
#include "base/short_string.h"
#include "driver/settings.h"
#include "driver/usage.h"
#include "host/machine.h"
#include "ui/drawing.h"
#include "ui/graphics.h"

namespace driver {

void ShowTitleBlock() {
  struct TitleLine {
    std::int16_t y;
    base::String255 text;
  };
  constexpr std::int16_t kTitleX = 128;
  constexpr std::int16_t kRowStep = 15;
  const base::String255 stars(std::string(46, '*'));
  std::vector<TitleLine> lines = {
      {30, base::Mz("ZARYSEK  - wyznaczenie obwiedni zbiorów *.MP2")},
      {45, kVersionLine},
      {60, base::Mz("Uwagi i pytania: dział techniczny fonoteki")},
      {75, stars},
      {90, base::Mz("Wybrane nastawy (zbiór INI):")},
      {105, base::Mz("Katalog zbiorów MP2:   ") + Settings.Mp2Directory},
      {120, base::Mz("Katalog zbiorów WAV:   ") + Settings.WavDirectory},
      {150,
       base::Mz("Kasowanie zbiorów WAV: ") + base::String255(Settings.DeleteWav ? "TAK" : "NIE")},
  };
  // The keys beyond the design are shown only when they are on, each a row below the
  // last; with both off the block is the design's.
  const auto add_row = [&lines](const base::String255& text) {
    lines.push_back({static_cast<std::int16_t>(lines.back().y + kRowStep), text});
  };
  if (Settings.KeepSourceDescription) add_row(base::Mz("Opis zbioru MP2 w WAV: TAK"));
  if (Settings.MeasureLoudness) add_row(base::Mz("Pomiar głośności R128: TAK"));
  add_row(stars);
  // On the screen when graphics runs (mirrored for an operator on a terminal), else on
  // the text console.
  const bool draw = ui::GraphicsRunning();
  for (const TitleLine& line : lines) {
    if (draw) {
      ui::DrawShadowText(kTitleX, line.y, line.text);
      host::session().Mirror(line.text);
    } else {
      host::console().WriteLine(line.text);
    }
  }
}

}  // namespace driver
