#pragma once
#include <cstdint>
#include <string>

namespace stopline {

// The game's view of the preference store of the running engine.
namespace Prefs {
int getInt(const std::string& key, int def = 0);
float getFloat(const std::string& key, float def = 0.f);
std::string getString(const std::string& key, const std::string& def = "");
void setInt(const std::string& key, int v);
void setFloat(const std::string& key, float v);
void setString(const std::string& key, const std::string& v);
bool has(const std::string& key);
// The store's stamp (PrefStore::stamp): the same while no value of the store has changed.
uint64_t stamp();
void save();  // durable on return
}  // namespace Prefs

}  // namespace stopline
