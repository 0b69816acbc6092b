// The in-memory store: records' bytes in a map that stands for the device. The device outlives the stores
// made on it, as a phone's storage outlives the app, so a later store on the same device reads back what an
// earlier one wrote. Tests use it wherever they do not test files.
#pragma once

#include <map>
#include <string>

#include "platform/services/store.hpp"

namespace km {

class MemoryStore : public Store {
public:
    // Record name (or `name.broken-N` for bytes kept aside) to its bytes.
    using Device = std::map<std::string, std::string>;

    MemoryStore(Device& device, Log& log) : Store(log), device_(device) {}

protected:
    Loaded load(const std::string& name, size_t limit, std::string& bytes) override;
    bool save(const std::string& name, const std::string& bytes, bool keepOld, std::string& error) override;
    bool erase(const std::string& name, bool keepOld) override;
    std::string placeOf(const std::string& name) const override { return "in memory as " + name; }

private:
    Device& device_;
};

}  // namespace km
