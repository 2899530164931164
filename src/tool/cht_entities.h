// The HTML entities that cheat files write in their descriptions ("&amp;", "&eacute;", "&#233;").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cheatfolio {

// `text` with every named entity of HTML 4 (as libxml2's table names them, "&eacute;", "&nbsp;",
// "&apos;" too) and the numeric forms &#NN; and &#xHH; turned into their characters (as UTF-8),
// in one pass: "&amp;lt;" becomes "&lt;". Anything else that looks like an entity (a number that
// is no character, a missing ";") stays as written, since it may just as well be the file's own
// text; a name that HTML 4 does not have ("&foo;") stays too, and is added to `unknown` as
// written, when it is given.
std::string DecodeEntities(std::string_view text, std::vector<std::string>* unknown = nullptr);

}  // namespace cheatfolio
