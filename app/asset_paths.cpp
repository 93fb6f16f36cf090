#include "app/asset_paths.h"

// The resource initialiser has to be named from the global namespace.
static void registerAssetResources() { Q_INIT_RESOURCE(assets); }

namespace app {

void AssetPaths::init() {
    static const bool registered = [] {
        registerAssetResources();
        return true;
    }();
    Q_UNUSED(registered);
}

QString AssetPaths::imageListEntry(int index) {
    return QStringLiteral(":/assets/imagelist_%1.png").arg(index);
}

}  // namespace app
