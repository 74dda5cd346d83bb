// The online service's answers come from the network: any bytes must end in a read element tree or
// a refusal, and the client's readers of the product, service and community answers must keep
// their records inside their fields whatever the attributes hold.
#include "OxuHttp.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    oxu::Element root;
    if (!oxu::ParseAnswer(reinterpret_cast<const char*>(data), size, &root))
        return 0;
    // What the client reads of an answer: names, attributes as texts and numbers, two levels down.
    size_t seen = root.name.size();
    for (const auto& child : root.children) {
        seen += child.Attr("name").size() + child.Attr("key").size();
        (void)child.Int("id");
        (void)child.Int("code");
        for (const auto& grandchild : child.children)
            seen += grandchild.Attr("name").size() + static_cast<size_t>(grandchild.Int("id") & 1);
    }
    (void)oxu::Escape(root.Attr("token"));
    return seen == static_cast<size_t>(-1);
}

extern "C" const char* const* FuzzSeeds(size_t* count) {
    static const char* const seeds[] = {
        "<product><menu caption1=\"a\" caption2=\"b\"/><type code=\"1\"/>"
        "<request item=\"1\" type=\"1\" sizeclass=\"2\" maxbytes=\"200000\"/></product>",
        "<services><service id=\"2\" key=\"album\" name=\"ORVEL\" registration=\"https://x/\"/></services>",
        "<communities><community id=\"1\" name=\"V &amp; f\" service=\"13\"><category id=\"4\" name=\"c\"/>"
        "</community></communities>",
        "<login ok=\"1\" token=\"00112233445566778899aabbccddeeff\"/>",
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
        "<upload ok=\"1\" bytes=\"12\"",
    };
    *count = sizeof seeds / sizeof seeds[0];
    return seeds;
}
