#include "Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// The name of the object's most derived class, without namespaces: a class
// derived from a library class reports its own name with no extra code, which
// is what code that tells classes apart by name relies on.
UnicodeString TObject::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const std::string::size_type scope = name.rfind("::");
    if (scope != std::string::npos)
        name.erase(0, scope + 2);
    return FromUtf8(name);
}
