#pragma once
#include <string>

// The dialog engine's own help document: topic "*" (the default topic: how to use a
// dialog) and "<*Dialog>" (the same plus the note on bracketed values, for questions).
namespace tk {

const std::string& EngineHelpDocument(bool english);

}  // namespace tk
