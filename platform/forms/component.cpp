/*
 * Maintains the ownership tree: a component enters its owner's list on construction and is taken
 * out by its own destructor. Owners release what they own with delete, so an owned component has
 * to come from new.
 */
#include "forms/component.h"

#include <algorithm>
#include <stdexcept>
#include <string>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_) {
        owner_->components_.push_back(this);
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        owner_->RemoveComponent(this);
    }
}

TComponent* TComponent::GetComponent(int index) const {
    if (index < 0 || index >= GetComponentCount()) {
        throw std::out_of_range("GetComponent: index " + std::to_string(index) +
                                " is outside the " + std::to_string(components_.size()) +
                                " owned components");
    }
    return components_[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    // Names need not be unique; among equal ones the component made first is found.
    const auto found = std::ranges::find(components_, name, &TComponent::name_);
    return found == components_.end() ? nullptr : *found;
}

void TComponent::DestroyComponents() {
    // Each destructor takes its component out of the list.
    while (!components_.empty()) {
        delete components_.back();
    }
}

// Once destruction has reached ~TComponent, calls arrive at this empty version and no longer at a
// derived override.
void TComponent::ComponentRemoved(TComponent*) {}

void TComponent::RemoveComponent(TComponent* component) {
    const auto found = std::ranges::find(components_, component);
    if (found == components_.end()) {
        return;
    }
    components_.erase(found);
    // The link is cleared before the hook runs, so the hook sees a component without an owner.
    component->owner_ = nullptr;
    ComponentRemoved(component);
}
