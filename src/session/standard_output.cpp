#include "session/standard_output.h"

#include <unistd.h>

namespace cheatfolio {

// An empty name: the failure sentence calls it "standard output".
DescriptorOutput::DescriptorOutput() { stream_.Attach(STDOUT_FILENO, ""); }

void DescriptorOutput::Write(std::string_view bytes) { stream_.Write(bytes); }

void ScreenOutput::Write(std::string_view bytes) {
  console_.WriteStandardOutput(bytes);
  console_.Present();
}

}  // namespace cheatfolio
