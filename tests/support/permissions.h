// Lets a test meet permission bits even when it runs as root (as CI does): while an
// AsUnprivileged is alive, the calling thread works without the capabilities that let root ignore
// file modes. The file work under test must run on that thread.
#pragma once

namespace kovanta::test {

class AsUnprivileged {
  public:
    AsUnprivileged();
    ~AsUnprivileged();
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;

    // False when permission bits still do not bind this process (root, and the capabilities
    // could not be dropped): the test should skip.
    bool Binding() const { return binding_; }

  private:
    bool dropped_ = false;
    bool binding_ = false;
    unsigned effective_[2] = {0, 0};
};

}  // namespace kovanta::test
