"""scripts/read-meter as a module, for the tests that read the meter."""
import importlib.machinery
import importlib.util
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "read-meter"


def load():
    loader = importlib.machinery.SourceFileLoader("read_meter", str(SCRIPT))
    spec = importlib.util.spec_from_loader("read_meter", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module
