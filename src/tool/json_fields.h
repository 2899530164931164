// The keys of a game in the collection's JSON form: an array of objects with these members.
#pragma once

namespace cheatfolio::json_key {

inline constexpr const char* kName = "name";
inline constexpr const char* kCompany = "company";
inline constexpr const char* kType = "type";
inline constexpr const char* kSystems = "systems";
// Arrays of lines, the page's empty lines after its last used one left out.
inline constexpr const char* kCodes = "codes";
inline constexpr const char* kDescription = "description";

}  // namespace cheatfolio::json_key
