/*
 * Writes the text carFigures() gives for `car` each time the object is enabled; without a Text
 * nothing happens.
 */
#include "frontend/car_figures.h"

#include "platform/scene/field_traits.h"
#include "platform/ui/ui_components.h"
#include "state/car_models.h"

namespace stopline {

void CarFigures::onEnable() {
    if (Text* t = gameObject().getComponent<Text>()) t->setText(carFigures(car));
}

STOPLINE_COMPONENT(CarFigures) { t.field("car", &CarFigures::car); }

}  // namespace stopline
