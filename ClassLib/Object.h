// TObject: the root of the class library's object classes.
#pragma once

#include "UnicodeString.h"

class TObject { public: virtual ~TObject() = default; virtual UnicodeString ClassName() const; };
