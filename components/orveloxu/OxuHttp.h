// The client's transport: one base address from the installation data, libcurl with TLS
// verification always on, plain http only to loopback, bounded redirects, and answers read as
// XML with libxml2.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oxu {

struct Settings {
    std::string base;   // no trailing '/'
    std::string caFile; // empty: the system's authorities
};
// "ServiceURL" and "CAFile" of section "oxu" of "install.cfg" in the program folder.
Settings ReadInstallationSettings();
// True when the address may be used: https anywhere, http to a loopback host only.
bool IsAllowedBase(const std::string& url);

// One XML element of an answer: its name, attributes and children.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<Element> children;
    std::string Attr(const char* key) const;
    int64_t Int(const char* key) const;
};
// A transfer of `url` set up by the transport's rules: http and https only, TLS verified (against
// the settings' authorities when named), no signals, a bounded connect; up to `redirects`
// redirects, to https only (0 follows none). Null when libcurl has no handle to give.
void* OpenTransfer(const std::string& url, const Settings& settings, long redirects);

// Parses a whole answer; false for anything not well formed (also a cut-off answer).
bool ParseAnswer(const char* data, size_t size, Element* root);

// Byte-wise escape of a query value (unreserved bytes stay).
std::string Escape(const std::string& text);

class Connection {
public:
    explicit Connection(Settings settings);
    bool Usable() const;
    // GET path; the answer parsed. false on a transport, status or XML failure.
    bool Get(const std::string& path, Element* answer);
    // POST of form fields.
    bool PostForm(const std::string& path, const std::vector<std::pair<std::string, std::string>>& fields,
                  Element* answer);
    // PUT of a file's bytes, streamed; or of a block. progress(sent, total) returning false cancels.
    bool PutFile(const std::string& path, const std::string& file, Element* answer,
                 bool (*progress)(void*, int64_t, int64_t), void* context, bool* cancelled);
    bool PutBlock(const std::string& path, const void* data, size_t size, Element* answer);
    // GET of a file's bytes into `file`: written to a temporary name in its folder and renamed
    // when complete (nothing stays of a cut or refused transfer). progress(done, total) returning
    // false cancels. At most maxBytes are taken.
    bool Download(const std::string& path, const std::string& file, bool (*progress)(void*, int64_t, int64_t),
                  void* context, int64_t maxBytes);
    const std::string& LastError() const { return error_; }

private:
    bool Perform(void* curl, Element* answer);
    // The answer's body parsed; false (with the error) when it is not well formed.
    bool Parsed(const std::string& body, Element* answer);
    void* Prepare(const std::string& path, std::string* body);
    Settings settings_;
    std::string error_;
};

} // namespace oxu
