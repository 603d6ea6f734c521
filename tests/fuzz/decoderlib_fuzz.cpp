// DAZ_ADE2.BIN through its command protocol. Every input buffer is a heap copy of
// exactly the bytes declared available and every output buffer exactly as long as
// offered, so that a read past the available count or a write past the output length
// is caught. Answers are the protocol's codes, a feed takes all or nothing, and a
// decoded frame is whole 16-bit samples within the length offered.
//
// Input: commands, each a byte (low 3 bits: the command, next 2: the stream; 0xE0 set:
// stream 200), then for feed a 2-byte count and its bytes, for decode a 2-byte length.
#include <memory>
#include <set>

#include "decoderlib/daz_ade2.h"
#include "fuzz_target.h"
#include "host/decoder_loader.h"
#include "host/decoder_protocol.h"

extern "C" host::DecoderEntry daz_ade2_entry;

namespace {

using fuzz::Expect;

using host::Code;
using host::DecoderCommand;
using host::DecoderResult;

constexpr std::uint8_t kCommands[8] = {
    Code(DecoderCommand::kReset),     Code(DecoderCommand::kFeed),
    Code(DecoderCommand::kFindFrame), Code(DecoderCommand::kDecodeFrame),
    Code(DecoderCommand::kFeed),      Code(DecoderCommand::kDecodeFrame),
    Code(DecoderCommand::kFormat),    7};

bool KnownResult(std::uint16_t result) {
  static const std::set<std::uint16_t> known{Code(DecoderResult::kOk),
                                             Code(DecoderResult::kFindNeedsInput),
                                             Code(DecoderResult::kDecodeNeedsInput),
                                             Code(DecoderResult::kUnknownCommand),
                                             Code(DecoderResult::kBadStream),
                                             Code(DecoderResult::kMissingArgument),
                                             Code(DecoderResult::kNotReset),
                                             Code(DecoderResult::kBadData),
                                             Code(DecoderResult::kFormatChanged),
                                             Code(DecoderResult::kFrameTooLarge),
                                             Code(DecoderResult::kFeedTooLarge),
                                             Code(DecoderResult::kOutOfMemory),
                                             Code(DecoderResult::kNoFormatYet)};
  return known.contains(result);
}

}  // namespace

ZARYSEK_FUZZ_TARGET(decoderlib) {
  // Every run starts from fresh streams.
  for (std::uint8_t stream = 0; stream < host::kDecoderStreams; ++stream)
    daz_ade2_entry(nullptr, nullptr, Code(DecoderCommand::kReset), stream, nullptr, nullptr);
  fuzz::Reader reader(input);
  while (!reader.Empty()) {
    const std::uint8_t op = reader.Byte();
    const std::uint8_t command = kCommands[op & 7];
    const std::uint8_t stream = (op & 0xE0) == 0xE0 ? 200 : static_cast<std::uint8_t>(op >> 3 & 3);
    std::uint16_t result = 0;
    if (command == Code(DecoderCommand::kFeed)) {
      const std::uint16_t count = reader.U16() % (host::kDecoderInputCapacity + 2);
      const std::string_view rest = reader.Rest();
      const std::string bytes(rest.substr(0, count));
      for (std::size_t i = 0; i < bytes.size(); ++i) reader.Byte();
      const std::unique_ptr<std::uint8_t[]> input_buffer(new std::uint8_t[bytes.size()]);
      std::copy(bytes.begin(), bytes.end(), input_buffer.get());
      std::uint16_t available = static_cast<std::uint16_t>(bytes.size());
      result = daz_ade2_entry(input_buffer.get(), &available, command, stream, nullptr, nullptr);
      Expect(available == 0 || available == bytes.size(), "a feed took part of its input");
      Expect(result != Code(DecoderResult::kOk) || available == 0,
             "a feed answered 0 but took nothing");
    } else if (command == Code(DecoderCommand::kDecodeFrame) ||
               command == Code(DecoderCommand::kFormat)) {
      const std::uint16_t offered = reader.U16() % 5000;
      const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[offered]);
      std::uint16_t length = offered;
      result = daz_ade2_entry(nullptr, nullptr, command, stream, output.get(), &length);
      if (result == Code(DecoderResult::kOk) && command == Code(DecoderCommand::kFormat))
        Expect(length == host::kDecoderFormatBytes && offered >= length,
               "a format answer of " + std::to_string(length) + " bytes, " +
                   std::to_string(offered) + " offered");
      else if (result == Code(DecoderResult::kOk))
        Expect(length <= offered && length <= host::kDecoderMaxFrameBytes && length % 2 == 0,
               "a decoded frame longer than offered or not whole samples: " +
                   std::to_string(length) + " of " + std::to_string(offered));
    } else {
      result = daz_ade2_entry(nullptr, nullptr, command, stream, nullptr, nullptr);
    }
    Expect(KnownResult(result), "an answer outside the protocol: " + std::to_string(result));
    if (stream >= host::kDecoderStreams)
      Expect(result == Code(DecoderResult::kBadStream), "stream 200 served");
  }
}
