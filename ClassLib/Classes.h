// Components: ownership, names, tags; the event types of the class library.
#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "Object.h"
#include "SysUtils.h"
#include "UnicodeString.h"

// A form resource that does not fit the classes it names.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

enum TShiftStateFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;  // TShiftStateFlag values OR-ed together

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// A handler named in a form resource, of whichever event type it has.
using TEventHandler = std::variant<TNotifyEvent, TCloseEvent, TMouseMoveEvent>;

// A component owns the components created with it as their owner and destroys
// them with itself, last created first.
//
// Destroy components with Free(), not delete: Free() first runs
// BeforeDestruction(), while the object is still whole, so that handlers of
// derived classes (a form's OnDestroy) can still reach their own members.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    void Free();
    // Frees every owned component, last created first.
    void DestroyComponents();

    TComponent* Owner() const { return OwnerComponent; }
    int ComponentCount() const { return static_cast<int>(OwnedComponents.size()); }
    TComponent* Components(int index) const { return OwnedComponents.at(index); }
    // The owned component with this name (case-insensitive), or null.
    TComponent* FindComponent(const UnicodeString& name) const;

    UnicodeString Name;
    intptr_t Tag = 0;

    // Sets one property read from a form resource. Returns false for a name
    // the class does not know; raises EConvertError/EReadError for a bad value.
    virtual bool ReadProperty(const UnicodeString& name, const UnicodeString& value);
    // Binds an event property (OnClick, ...) read from a form resource; false
    // for an unknown event, EReadError for a handler of the wrong type.
    virtual bool ReadEvent(const UnicodeString& name, const TEventHandler& handler);

protected:
    virtual void BeforeDestruction() {}
    // Called on the owner once the component and everything owned by it
    // have been read from a form resource.
    virtual void Loaded() {}
    friend class TFormReader;

private:
    TComponent* OwnerComponent;
    std::vector<TComponent*> OwnedComponents;
    bool Destroying = false;
};

// Reads the event handler of type Event out of a resource binding.
template <class Event>
Event EventFromHandler(const UnicodeString& eventName, const TEventHandler& handler)
{
    if (const Event* event = std::get_if<Event>(&handler))
        return *event;
    throw EReadError(L"The handler given for " + eventName + L" has the wrong parameters");
}

// Value readers for form resources.
bool ReadBoolValue(const UnicodeString& value);  // "true"/"false", any case
