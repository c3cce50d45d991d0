import os, sys
sys.path.insert(0, os.path.dirname(__file__))
from common import write
import assets, templates, splash_scene, menu_scene
root = sys.argv[1]
os.makedirs(os.path.join(root, "prefabs/frontend"), exist_ok=True)
write(os.path.join(root, "frontend.assets.json"), assets.build())
write(os.path.join(root, "prefabs/frontend/garage_set.json"), templates.garage_set())
write(os.path.join(root, "prefabs/frontend/loading_screen.json"), templates.loading_screen())
write(os.path.join(root, "scenes/splash.json"), splash_scene.build())
write(os.path.join(root, "scenes/loading.json"), splash_scene.loading())
write(os.path.join(root, "scenes/main_menu.json"), menu_scene.build())
