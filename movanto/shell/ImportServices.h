// What the media import layer asks of the layers above it, registered at start-up: the video
// standard and the current arrangement for the readers, the video engine's frame pools for the
// frame functions, and the release of a freed media file's reader.
#pragma once

void RegisterImportServices();
