#pragma once
// InformationImageWallCache: the pictures of the information home's image wall in
// infoScrollWallImages, keyed by imageID. Main thread only; failures leave the table as it was.

#include <memory>
#include <vector>

namespace datastore {

class ImageList;

class InformationImageWallCache {
  public:
    // One row per picture with the reply's timestamp; isDelete is stored as the picture has it.
    void upinsertInfomationImageWall(const std::vector<std::shared_ptr<ImageList>>& images,
                                     double timestamp);
    // The newest reply time of the live pictures, 0 when there is none.
    double getLatestInfoImageWallTime();
};

}  // namespace datastore
