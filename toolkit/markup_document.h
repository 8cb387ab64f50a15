#pragma once
#include <cstddef>
#include <string_view>

// Topics of a markup document.
namespace tk {

struct TopicLookup {
  size_t start = 0;    // first byte of the topic's text (its settings line)
  bool found = false;  // false: the default topic at the document's start
};

// Finds the topic with the given name ("<name>", compared exactly, at most 80 characters
// counting). Unknown names give the default topic.
TopicLookup FindTopic(std::string_view doc, std::string_view name);

// The first byte decides: NUL lays the document out line by line.
bool IsLineModeDocument(std::string_view doc);

}  // namespace tk
