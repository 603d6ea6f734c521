// Vectors: declared here so that host::Machine can hold it; its interface is filled in by
// the work that brings this service.
#pragma once

namespace host {

class Vectors {
 public:
  virtual ~Vectors() = default;
};

}  // namespace host
