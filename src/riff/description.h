// The description of one sound file: 69 text fields in a fixed order, each a
// ShortString of its own capacity (the capacities are also field widths of the SIG
// header). Texts are Mazovia.
#pragma once

#include "base/short_string.h"

namespace riff {

struct DescriptionRecord {
  base::ShortString<1> iarl;
  base::ShortString<1> iart;
  base::ShortString<1> icms;
  base::ShortString<62> icmt;
  base::ShortString<15> icop;
  base::ShortString<10> icrd;
  base::ShortString<1> icrp;
  base::ShortString<1> idim;
  base::ShortString<1> idpi;
  base::ShortString<20> ieng;
  base::ShortString<1> ignr;
  base::ShortString<62> ikey;
  base::ShortString<1> ilgt;
  base::ShortString<1> imed;
  base::ShortString<1> inam;
  base::ShortString<1> iplt;
  base::ShortString<1> iprd;
  base::ShortString<1> isbj;
  base::ShortString<20> isft;
  base::ShortString<1> ishp;
  base::ShortString<1> isrc;
  base::ShortString<1> isrf;
  base::ShortString<1> itch;
  base::ShortString<50> ipta;
  base::ShortString<50> iwyk;
  base::ShortString<50> ikom;
  base::ShortString<60> iaut;
  base::ShortString<1> izak;
  base::ShortString<50> ipro;
  base::ShortString<50> iwyd;
  base::ShortString<4> irok;
  base::ShortString<9> ikod;
  base::ShortString<3> ibpm;
  base::ShortString<9> iktg;
  base::ShortString<9> itot;
  base::ShortString<9> itin;
  base::ShortString<9> itou;
  base::ShortString<9> itmx;
  base::ShortString<9> itnp;
  base::ShortString<9> itnk;
  base::ShortString<9> itlp;
  base::ShortString<9> itlk;
  base::ShortString<9> itfp;
  base::ShortString<9> itfk;
  base::ShortString<60> iprg;
  base::ShortString<2> iobw;
  base::ShortString<1> idah;
  base::ShortString<1> iarh;
  base::ShortString<50> idyr;
  base::ShortString<50> iork;
  base::ShortString<50> icho;
  base::ShortString<50> iwy2;
  base::ShortString<50> iwy3;
  base::ShortString<1> incd;
  base::ShortString<8> icas;
  base::ShortString<8> ikat;
  base::ShortString<8> inad;
  base::ShortString<9> ia1z;
  base::ShortString<9> ia2z;
  base::ShortString<9> ia3z;
  base::ShortString<9> ia4z;
  base::ShortString<9> ia5z;
  base::ShortString<9> ia6z;
  base::ShortString<8> ia1t;
  base::ShortString<8> ia2t;
  base::ShortString<8> ia3t;
  base::ShortString<8> ia4t;
  base::ShortString<8> ia5t;
  base::ShortString<8> ia6t;
};

// The one description that every description operation of the library works on.
extern DescriptionRecord CurrentDescription;

// Empties every field, calling IdleHook before it starts and before ipta, itot and ia1z.
void ClearDescription(DescriptionRecord& record);
// Every field empty, then icmt "Bez opisu" and icrd today's date. No IdleHook.
void DefaultDescription(DescriptionRecord& record);
// Today as YYYY-MM-DD (the year right-aligned in a field of 4).
base::ShortString<10> TodayText();

}  // namespace riff
