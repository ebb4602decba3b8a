#include "permissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kovanta::test {

namespace {

constexpr unsigned kFileOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool Get(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool Set(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

AsUnprivileged::AsUnprivileged() {
    if (::geteuid() != 0) {
        binding_ = true;
        return;
    }
    __user_cap_data_struct data[2] = {};
    if (!Get(data))
        return;
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    for (unsigned cap : kFileOverrides) data[cap / 32].effective &= ~(1u << (cap % 32));
    // Only the effective set changes: the capabilities stay permitted and come back below.
    dropped_ = Set(data);
    binding_ = dropped_;
}

AsUnprivileged::~AsUnprivileged() {
    if (!dropped_)
        return;
    __user_cap_data_struct data[2] = {};
    if (!Get(data))
        return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    Set(data);
}

}  // namespace kovanta::test
