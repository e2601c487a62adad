#pragma once
// ImageObject: where the image-upload service put an uploaded picture, in its three sizes, as
// the upload reply describes it. The uploading screens keep it and read originalUrl to decide
// whether the upload worked. A plain record; absent addresses are nullopt.

#include <optional>
#include <string>

namespace datastore {

struct ImageObject {
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> middleUrl;
    std::optional<std::string> originalUrl;
    float thumbnailWidth = 0;
    float thumbnailHeight = 0;
    float middleSizeWidth = 0;
    float middleSizeHeight = 0;
    float originalSizeWidth = 0;
    float originalSizeHeight = 0;
};

}  // namespace datastore
