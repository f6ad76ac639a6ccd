// TObject: the common base of the class library's objects that take part in
// events (threads, forms, controls).
//
// ClassName gives the object's own class name without namespaces, so code that
// holds only a base pointer can tell the classes apart by name (thread lists
// are searched that way). It comes from the run-time type, so a derived class
// gets its own name without writing anything.
#pragma once

#include <boost/function.hpp>

#include "UnicodeString.h"

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    virtual UnicodeString ClassName() const;
};

// Handler of a notification; receives the object that raised it.
typedef boost::function<void (TObject*)> TNotifyEvent;
