/*
 * Keeps an ownership tree of components. The constructor appends each component to its owner's
 * list. The destructor frees the component's own children and then unlinks it from its owner. Free
 * guards against a second destruction and runs BeforeDestruction before delete, while the derived
 * parts still exist. Also holds the base property reading for form resources.
 */
#include "Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : OwnerComponent(owner)
{
    // Creation order is kept, so DestroyComponents, working from the back, frees the last-created
    // component first.
    if (owner)
        owner->OwnedComponents.push_back(this);
}

TComponent::~TComponent()
{
    // Children go before unlinking. Each child's destructor erases itself from this list, which
    // shrinks the list until it is empty.
    DestroyComponents();
    if (OwnerComponent) {
        auto& siblings = OwnerComponent->OwnedComponents;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::Free()
{
    // A Free reached again during the same destruction, such as from a BeforeDestruction handler,
    // returns instead of deleting twice.
    if (Destroying)
        return;
    Destroying = true;
    BeforeDestruction();
    delete this;
}

void TComponent::DestroyComponents()
{
    // A range-for would be invalidated here, because each Free erases an element of this vector.
    while (!OwnedComponents.empty())
        OwnedComponents.back()->Free();  // removes itself from the list
}

TComponent* TComponent::FindComponent(const UnicodeString& name) const
{
    // With duplicate names, the first match in creation order is returned.
    for (TComponent* component : OwnedComponents)
        if (component->Name.CompareIC(name) == 0)
            return component;
    return nullptr;
}

bool TComponent::ReadProperty(const UnicodeString& name, const UnicodeString& value)
{
    // Only Tag is known at this level; a derived class checks its own names first and then falls
    // back here.
    if (name == L"Tag") {
        Tag = value.ToInt();
        return true;
    }
    return false;
}

bool TComponent::ReadEvent(const UnicodeString&, const TEventHandler&) { return false; }

bool ReadBoolValue(const UnicodeString& value)
{
    if (value.CompareIC(L"true") == 0)
        return true;
    if (value.CompareIC(L"false") == 0)
        return false;
    // For example, "TRUE" gives true, while "yes" or "1" raises EConvertError.
    throw EConvertError(L"'" + value + L"' is not a valid boolean value");
}
