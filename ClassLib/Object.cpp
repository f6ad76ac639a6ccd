#include "Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

UnicodeString TObject::ClassName() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    // "Namespace::TClass" and "(anonymous namespace)::TClass" name the class
    // TClass; template arguments keep their own qualification.
    const std::string::size_type separator = name.rfind("::", name.find('<'));
    if (separator != std::string::npos)
        name.erase(0, separator + 2);
    return FromUtf8(name);
}
