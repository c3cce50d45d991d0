#pragma once
// The garage's five car models: their names, the body each is drawn with, the top speed the
// school-driving levels give it, and the figures the garage shows for it, worked out from what the
// vehicle model really uses.
#include <string>

namespace stopline {

struct CarModel {
    const char* name;      // as the garage's plates show it
    const char* mesh;      // the body the renderer builds for it
    float schoolTopSpeed;  // km/h in school-driving and driving-mode levels
};

inline constexpr CarModel kCarModels[5] = {
    {"City Hatch", "car_hatch", 85},
    {"Street Sedan", "car_sedan", 65},
    {"Sport Coupe", "car_coupe", 50},
    {"Trail SUV", "car_suv", 50},
    {"Grand Tourer", "car_tourer", 50},
};

// The model of car `carNo` (0..4); car 0's for anything else.
const CarModel& carModel(int carNo);

// "85 km/h · 0-50 in 2.3 s · turns in 7.6 m": top speed, the time to 50 km/h at full throttle and
// the narrowest turning circle, from the vehicle model's own figures.
std::string carFigures(int carNo);

}  // namespace stopline
