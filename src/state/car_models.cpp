#include "state/car_models.h"

#include <cmath>
#include <cstdio>

#include "platform/physics/vehicle_model.h"

namespace stopline {

const CarModel& carModel(int carNo) { return kCarModels[carNo >= 0 && carNo < 5 ? carNo : 0]; }

std::string carFigures(int carNo) {
    const phys::VehicleParams p;  // every model drives with the model's own defaults but its top speed
    const float top = carModel(carNo).schoolTopSpeed;
    const float to50 = std::min(50.0f, top) / 3.6f / p.acceleration;
    const float circle = 2 * p.wheelBase / std::tan(p.maxSteerAngle);
    char line[96];
    std::snprintf(line, sizeof line, "%.0f km/h  |  0-50 in %.1f s  |  turns in %.1f m", top, to50, circle);
    return line;
}

}  // namespace stopline
