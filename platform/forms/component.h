#pragma once
// TComponent: a named object with an owner. An owner keeps the components it
// owns in the order they were made and destroys them with itself, the last
// made first. A component leaves its owner's list when it is destroyed.

#include "forms/object.h"
#include "runtime/text.h"

#include <vector>

class TComponent : public TObject {
public:
    static constexpr const char* kClassName = "TComponent";

    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    const AnsiString& GetName() const { return name_; }
    void SetName(const AnsiString& name) { name_ = name; }
    TComponent* GetOwner() const { return owner_; }

    int GetComponentCount() const { return static_cast<int>(components_.size()); }
    // The owned component at index, counted from 0 in the order they were
    // made. Throws std::out_of_range outside 0 .. GetComponentCount() - 1.
    TComponent* GetComponent(int index) const;
    // The owned component of that name, or null.
    TComponent* FindComponent(const AnsiString& name) const;

protected:
    // Destroys every owned component now, the last made first. Derived
    // classes whose components need them alive call this in their destructor.
    void DestroyComponents();
    // Called on the owner when an owned component leaves its list.
    virtual void ComponentRemoved(TComponent* component);

private:
    void RemoveComponent(TComponent* component);

    AnsiString name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};
