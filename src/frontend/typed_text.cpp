/*
 * One op takes the typed text and updates both label and placeholder.
 */
#include "frontend/typed_text.h"

#include "platform/scene/field_traits.h"

namespace stopline {

void TypedText::SetText(std::string typed) {
    placeholder.setActive(typed.empty());
    // Moved last, because the empty() test above still needs the text.
    label->setText(std::move(typed));
}

STOPLINE_COMPONENT(TypedText) {
    t.field("label", &TypedText::label)
        .field("placeholder", &TypedText::placeholder)
        .op("SetText", &TypedText::SetText);
}

}  // namespace stopline
