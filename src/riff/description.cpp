/*
 * Holds the shared description record and fills records with empty or default texts.
 * ClearDescription works in four groups so that IdleHook gets its turn between them, while
 * DefaultDescription resets the record in one assignment and takes its date from TodayText.
 */
#include "riff/description.h"

#include <type_traits>

#include "base/mazovia.h"
#include "base/text.h"
#include "host/machine.h"
#include "runtime/library_state.h"

namespace riff {

DescriptionRecord CurrentDescription;

namespace {

// Zeroes the characters as well, so a cleared record is byte for byte a fresh one.
template <typename... Field>
void ClearFields(Field&... fields) {
  ((fields = std::remove_reference_t<Field>{}), ...);
}

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + base::NumberText(value);
}

}  // namespace

void ClearDescription(DescriptionRecord& r) {
  runtime::IdleHook();
  // The four groups together name all 69 fields; a field added to the record but not listed here
  // would keep its old text.
  ClearFields(r.iarl, r.iart, r.icms, r.icmt, r.icop, r.icrd, r.icrp, r.idim, r.idpi, r.ieng,
              r.ignr, r.ikey, r.ilgt, r.imed, r.inam, r.iplt, r.iprd, r.isbj, r.isft, r.ishp,
              r.isrc, r.isrf, r.itch);
  runtime::IdleHook();
  ClearFields(r.ipta, r.iwyk, r.ikom, r.iaut, r.izak, r.ipro, r.iwyd, r.irok, r.ikod, r.ibpm,
              r.iktg);
  runtime::IdleHook();
  ClearFields(r.itot, r.itin, r.itou, r.itmx, r.itnp, r.itnk, r.itlp, r.itlk, r.itfp, r.itfk,
              r.iprg, r.iobw, r.idah, r.iarh, r.idyr, r.iork, r.icho, r.iwy2, r.iwy3, r.incd,
              r.icas, r.ikat, r.inad);
  runtime::IdleHook();
  ClearFields(r.ia1z, r.ia2z, r.ia3z, r.ia4z, r.ia5z, r.ia6z, r.ia1t, r.ia2t, r.ia3t, r.ia4t,
              r.ia5t, r.ia6t);
}

void DefaultDescription(DescriptionRecord& record) {
  record = DescriptionRecord{};
  record.icmt = base::Mz("Bez opisu");
  record.icrd = TodayText();
}

// 7 March 2024 gives "2024-03-07", exactly the 10 characters that the result and icrd can hold.
base::ShortString<10> TodayText() {
  const host::Date today = host::dos().Today();
  return base::NumberText(today.year, 4) + "-" + TwoDigits(today.month) + "-" +
         TwoDigits(today.day);
}

}  // namespace riff
