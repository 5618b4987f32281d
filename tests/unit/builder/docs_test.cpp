// docs/project-file.md documents every key the loader accepts: each table has
// a section, and each of its keys a row there. A key added to the loader
// without its documentation fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "project_file.h"

namespace {

std::string Label(const ProjectTableKeys& t) {
  if (!*t.table) return "Top level";
  return std::string(t.array ? "`[[" : "`[") + t.table + (t.array ? "]]`" : "]`");
}

TEST(Docs, ProjectFileDocumentsEveryKey) {
  std::ifstream in(PS_DOCS_DIR "/project-file.md");
  ASSERT_TRUE(in) << PS_DOCS_DIR "/project-file.md";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string doc = ss.str();
  for (const ProjectTableKeys& t : ProjectKeys()) {
    // The table's section: from its heading to the next heading.
    size_t at = std::string::npos;
    for (size_t p = doc.find("\n## "); p != std::string::npos; p = doc.find("\n## ", p + 1)) {
      size_t end = doc.find('\n', p + 1);
      if (doc.substr(p, end - p).find(Label(t)) != std::string::npos) {
        at = p;
        break;
      }
    }
    ASSERT_NE(at, std::string::npos) << "no section for " << Label(t);
    std::string section = doc.substr(at, doc.find("\n## ", at + 1) - at);
    for (const ProjectKey& k : t.keys) {
      EXPECT_NE(section.find(std::string("\n| `") + k.name + "` | " + k.type + " |"), std::string::npos)
          << Label(t) << " does not document `" << k.name << "` (" << k.type << ")";
    }
  }
}

}  // namespace
