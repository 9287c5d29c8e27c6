// Preloaded into a dynamically linked pelvor by the fault tests. Under a low descriptor limit the
// loader itself could not open the libraries; lowered here, once they are all open, the limit
// meets the program's own first open instead.

#include <cstdlib>
#include <sys/resource.h>

namespace {

[[gnu::constructor]] void lowerOpenFilesLimit() {
    const char* value = std::getenv("PELVOR_NOFILE_LIMIT");
    rlimit limit{};
    if (value == nullptr || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return;
    }
    limit.rlim_cur = std::strtoul(value, nullptr, 10);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
