// The HTML entities that cheat files write in their descriptions ("&amp;", "&#233;").
#pragma once

#include <string>
#include <string_view>

namespace cheatfolio {

// `text` with &amp; &lt; &gt; &quot; &apos; and the numeric forms &#NN; and &#xHH; turned into
// their characters (as UTF-8), in one pass: "&amp;lt;" becomes "&lt;". Anything else that looks
// like an entity (an unknown name, a number that is no character, a missing ";") stays as
// written, since it may just as well be the file's own text.
std::string DecodeEntities(std::string_view text);

}  // namespace cheatfolio
