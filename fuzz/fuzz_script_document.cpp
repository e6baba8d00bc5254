// Any text through the script reader, then every section, record, key and
// value read back through the getters.
#include "engine/foundation/heap.h"
#include "engine/foundation/script_document.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // The size cap above keeps this cast within int32_t, and the extra byte holds the terminator
    // that the raw input lacks.
    char* text = static_cast<char*>(heapAlloc(static_cast<int32_t>(size + 1)));
    std::memcpy(text, data, size);
    text[size] = 0;

    static ScriptSymbol table[] = {{"NORMAL", 1, -1}, {"ALPHA", 4, -1}, {"LOOP", 0x10, -1}, {nullptr, 0, 0}};
    ScriptDocument doc;
    doc.setStaticSymbols(table);
    doc.addSymbol("EXTRA", 0x100);
    doc.parse(text);
    doc.parse(text);  // a second text adds records beside the first

    for (int32_t s = 0; s < doc.sections.length; ++s) {
        auto* section = doc.sections.at<ScriptSection>(s);
        for (int32_t r = 0; r < section->records.length; ++r) {
            auto* record = section->records.at<ScriptRecord>(r);
            // Only a null result fails: with duplicate numbers the lookup may return another
            // record than this one, and that passes.
            if (section->findRecord(record->number) == nullptr) __builtin_trap();
            for (int32_t k = 0; k < record->keys.length; ++k) {
                auto* key = record->keys.at<ScriptKey>(k);
                if (record->findKey(key->name) == nullptr) __builtin_trap();
                for (int32_t i = 0; i < key->length; ++i) {
                    const ScriptValue& v = key->values[i];
                    if (v.type == VALUE_STRING) {
                        // The terminator must fit too, so a text may have at most
                        // SCRIPT_VALUE_TEXT_MAX - 1 characters.
                        if (std::strlen(v.s) >= SCRIPT_VALUE_TEXT_MAX) __builtin_trap();
                        key->getWideString(nullptr, i);
                        // The document getter goes by names, record number and the value's own
                        // position, not by the loop index i.
                        doc.getWideString(nullptr, key->name, section->name, record->number, v.position);
                    }
                    // String values come through here as well, so the integer getter also meets
                    // values of the other type.
                    doc.getInt(0, key->name, section->name, record->number, v.position);
                }
            }
        }
    }
    // doc is still alive here and is destroyed only at return, so its destructor must not touch
    // this text.
    heapFree(text);
    return 0;
}
