/*
 * Holds the recorder's service table for the GUI thread. Installing copies the caller's table,
 * null restores a default one, and readers get a reference to the shared copy.
 */
#include "television/TelevisionRecorderServices.h"

#include "core/ServiceSeams.h"

namespace {

TelevisionRecorderServices g_recorder; // GUI thread only

} // namespace

void SetTelevisionRecorderServices(const TelevisionRecorderServices* services) {
    NoteServiceSeam("SetTelevisionRecorderServices", services != nullptr);
    g_recorder = services ? *services : TelevisionRecorderServices{};
    NoteServiceTable("SetTelevisionRecorderServices", &g_recorder);
}

const TelevisionRecorderServices& TelevisionRecorder() {
    return g_recorder;
}
