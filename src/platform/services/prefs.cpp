/*
 * Forwards the game's preference calls to the store of the engine that engine() returns, keeping
 * no values of its own.
 */
#include "platform/services/prefs.h"

#include "platform/scene/engine.h"
#include "platform/services/pref_store.h"

namespace stopline::Prefs {

int getInt(const std::string& key, int def) { return engine().prefs().getInt(key, def); }
uint64_t stamp() { return engine().prefs().stamp(); }
float getFloat(const std::string& key, float def) { return engine().prefs().getFloat(key, def); }
std::string getString(const std::string& key, const std::string& def) { return engine().prefs().getString(key, def); }
void setInt(const std::string& key, int v) { engine().prefs().setInt(key, v); }
void setFloat(const std::string& key, float v) { engine().prefs().setFloat(key, v); }
void setString(const std::string& key, const std::string& v) { engine().prefs().setString(key, v); }
bool has(const std::string& key) { return engine().prefs().has(key); }
// The record is made after the store's save returns, whether or not the disk took the write, since
// that call gives no result.
void save() {
    engine().prefs().save();
    engine().record("save", "");
}

}  // namespace stopline::Prefs
