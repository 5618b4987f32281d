// The built-in English message table: one text of our own for every message
// number the engine shows, and a readable id for each, so project files can
// override messages by id or by number.
#pragma once
#include <string>
#include <vector>

struct MessageInfo {
  int number;
  const char* id;
  const char* text;  // English; printf conversions where the engine formats
};

const std::vector<MessageInfo>& EnglishMessages();
// Number of message slots the English table needs (highest number + 1).
int EnglishMessageCount();
// The message with that id, or -1.
int MessageNumberOfId(const std::string& id);
const MessageInfo* MessageByNumber(int number);
// The printf conversions of a text, in order ("%d", "%s", ...); "%%" is skipped.
std::string FormatSignature(const std::string& text);
