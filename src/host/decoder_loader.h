// DecoderLoader: declared here so that host::Machine can hold it; its interface is filled in by
// the work that brings this service.
#pragma once

namespace host {

class DecoderLoader {
 public:
  virtual ~DecoderLoader() = default;
};

}  // namespace host
