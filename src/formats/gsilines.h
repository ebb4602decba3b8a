// The GSI reader's assembly of lines and set-ups from a file's blocks (the reader's own).
#pragma once

#include <memory>

#include "formats/gsiformat.h"
#include "formats/gsiimport.h"

namespace kovanta {

// Takes the blocks of a file a piece at a time, as a GsiBlockReader gives them, into the lines
// of file.
class GsiLineAssembler {
  public:
    explicit GsiLineAssembler(GsiFile& file);
    ~GsiLineAssembler();
    GsiLineAssembler(const GsiLineAssembler&) = delete;
    GsiLineAssembler& operator=(const GsiLineAssembler&) = delete;

    // Takes every block of the piece the reader was fed last; false when the file cannot be
    // read at all.
    bool Take(GsiBlockReader& reader);
    // After the last piece (or a failure): the lines as the file gives them.
    void Finish(const GsiBlockReader& reader);

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kovanta
