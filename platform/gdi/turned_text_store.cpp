#include "gdi/turned_text_store.h"

namespace gdi {
namespace {

const cairo_user_data_key_t kStoreKey{};

} // namespace

void AttachTurnedTextStore(cairo_surface_t* surface, TurnedTextStore* store) {
    if (surface) {
        // Fails only without memory for the entry, and the text then takes the mask path.
        (void)cairo_surface_set_user_data(surface, &kStoreKey, store, nullptr);
    }
}

TurnedTextStore* TurnedTextStoreOf(cairo_surface_t* surface) {
    return surface ? static_cast<TurnedTextStore*>(cairo_surface_get_user_data(surface, &kStoreKey))
                   : nullptr;
}

} // namespace gdi
