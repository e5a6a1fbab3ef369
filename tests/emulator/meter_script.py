"""scripts/read-meter as a module, for the tests that read the meter."""
import importlib.machinery
import types
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "read-meter"


def load():
    # The script has no .py suffix, so it is loaded by its path.
    module = types.ModuleType("read_meter")
    module.__file__ = str(SCRIPT)
    importlib.machinery.SourceFileLoader("read_meter", str(SCRIPT)).exec_module(module)
    return module
