// MinGW only. The run-time's default terminate handler writes the demangled type of the
// exception to stderr, which a GUI program does not have, and brings the demangler and printf
// with it, about a third of Zmieniacz.exe. Defined here, it leaves them out; the program ends
// the same way. std::set_terminate cannot do this: the run-time's initial handler still names
// the default one, so all of it stays linked (77 KiB more in the 32-bit programs). The name is
// the run-time's own, which a static link lets the program define in its place.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
