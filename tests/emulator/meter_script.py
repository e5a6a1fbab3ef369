"""scripts/read-meter (or another reading script of scripts/) as a module,
for the tests that read the meter and the bench image."""
import importlib.machinery
import types
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
SCRIPT = SCRIPTS / "read-meter"


def load(name="read-meter"):
    # The scripts have no .py suffix, so each is loaded by its path.
    path = SCRIPTS / name
    module = types.ModuleType(name.replace("-", "_"))
    module.__file__ = str(path)
    importlib.machinery.SourceFileLoader(module.__name__, str(path)).exec_module(module)
    return module
